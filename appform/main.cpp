// appform: picks the back end and runs the program.
#include "appform/appform.h"
#include "launch/run.h"

int main(int argc, char** argv) {
  return program_main(argc, argv, Program{"appform", appform_main, appform_reset});
}

// reqform: picks the back end and runs the program.
#include "launch/run.h"
#include "reqform/reqform.h"

int main(int argc, char** argv) {
  return program_main(argc, argv, Program{"reqform", reqform_main, reqform_reset});
}

// appform: picks the back end and runs the program.
#include "appform/appform.h"
#include "platform/run.h"

int main(int argc, char** argv) {
  return platform_main(argc, argv, Program{"appform", appform_main, appform_reset});
}

// reqform: picks the back end and runs the program.
#include "platform/run.h"
#include "reqform/reqform.h"

int main(int argc, char** argv) {
  return platform_main(argc, argv, Program{"reqform", reqform_main, reqform_reset});
}

// The terminal process.
#include "app/host_process.h"

int main(int argc, char** argv) { return host::runProcess(argc, argv); }

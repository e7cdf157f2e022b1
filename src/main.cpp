// The process entry of the desktop shell.
#include "shell/start.h"

int main(int argc, char** argv) { return palvento::process_entry(argc, argv); }

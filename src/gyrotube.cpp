// The program's entry point; the rest of the game lives in gyrotube_core.
#include "main.h"

int main(int argc, char** argv) { return main_run(argc, argv); }

/*
 * Passes the arguments on and exits with the interpreter's status.
 */
#include "shell/interpreter.h"

int main(int argc, char** argv)
{
    return topscan::shell::interpreterMain(argc, argv);
}

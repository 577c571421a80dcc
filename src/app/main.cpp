/*
 * Hands the process's arguments to run_program and returns its exit code.
 */
#include "app/program.h"

int main(int argc, char *argv[])
{
    return quorvic::run_program(argc, argv);
}

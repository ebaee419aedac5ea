/*
 * Hands the command line to runApplication and exits with its result.
 */
#include "app/Application.h"

int main(int argc, char** argv) { return qw::runApplication(argc, argv); }

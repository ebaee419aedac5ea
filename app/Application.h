#pragma once

namespace qw {

// The command line of the program: init, adduser, or serve the page view.
int runApplication(int argc, char** argv);

}  // namespace qw

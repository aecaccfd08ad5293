#pragma once

#include "base/result.h"

namespace mirvak {

// OpenMP's threads (Tesseract's, while it reads a page) spin while they wait unless
// OMP_WAIT_POLICY says otherwise; on a busy machine the spinning threads crowd out the ones
// they wait for, and one page can take minutes. The OpenMP library reads the setting once, as
// it is loaded, before main: setting it later changes nothing.
//
// A program that links this (calls the function below) starts itself again, before the
// libraries' constructors run, when the user set neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT:
// same process, arguments and environment plus OMP_WAIT_POLICY=PASSIVE.
//
// Should that early start have failed, does the same (and does not return). Returns ok() when
// the user set either, Io with the system's text when the program could not be started again
// (it then goes on as it is). Call it first in main, before any thread or descriptor of ours
// exists.
Result<void> wait_passively_in_openmp(char** argv);

}  // namespace mirvak

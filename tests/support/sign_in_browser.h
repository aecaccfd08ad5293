#pragma once

#include <gtest/gtest.h>

#include <string>

namespace mirvak::testing {

// What the browser does once the sign-in web page is done: it goes to the loopback redirect
// address of `sign_in_url` with the attempt's state and `answer_key`=`answer_value` (a "code",
// or an "error" for a refusal). Fails unless the listener answers 200.
::testing::AssertionResult browser_comes_back(const std::string& sign_in_url,
                                              const std::string& answer_key,
                                              const std::string& answer_value);

}  // namespace mirvak::testing

/*
 * Runs XdgOpener against a shell script named xdg-open, placed first in PATH, and checks exactly
 * which arguments reach it. SetUp builds the script and its FIFO, a test calls the opener, and
 * received() then reads back what one run of the script got. That read blocks until the script
 * opens the FIFO, so it belongs only after a call that started the script. Refused calls are
 * checked through their error text instead.
 */
#include "shell/gtk/xdg_opener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/temp_dir.h"

namespace mirvak {
namespace {

// A stand-in `xdg-open` first in PATH that writes its argument count and arguments, each
// ended by a NUL byte, into a FIFO the test reads.
class XdgOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fifo_ = temp_.path() / "arguments";
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    const auto script = temp_.path() / "xdg-open";
    // The count goes first, so an address split at its spaces would show as more than 1. The
    // stream is a temporary, closed when the statement ends, so the script is complete and no
    // longer open for writing when it is run.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > \"$MIRVAK_TEST_FIFO\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    old_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (temp_.path().string() + ":" + old_path_).c_str(), 1);
    setenv("MIRVAK_TEST_FIFO", fifo_.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    unsetenv("MIRVAK_TEST_FIFO");
  }

  // What the stand-in received: the count, then each argument.
  std::vector<std::string> received() {
    const int fd = ::open(fifo_.c_str(), O_RDONLY);  // waits for the stand-in to open it
    std::string bytes;
    char chunk[256];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, got);
    ::close(fd);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
      parts.push_back(bytes.substr(start, end - start));
    }
    return parts;
  }

  testing::TempDir temp_;
  std::filesystem::path fifo_;
  std::string old_path_;
  XdgOpener opener_;
};

TEST_F(XdgOpenerTest, HandsWebAddressesOverAsOneArgumentAndRefusesOtherSchemes) {
  struct Case {
    const char* label;
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https", "https://mirvak.ai/pricing", true},
      {"shell characters stay text", "https://x.test/a b?q='1';rm -rf ~ $(id) `id` | cat", true},
      {"upper-case scheme", "HTTP://x.test/", true},
      {"a file address", "file:///etc/passwd", false},
      {"script", "javascript:alert(1)", false},
      {"an option", "--help", false},
      {"empty", "", false},
      {"a scheme prefix only inside", " https://x.test", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto opened = opener_.open_url(c.url);
    ASSERT_EQ(opened.has_value(), c.opened);
    if (c.opened) {
      // The script blocks on the FIFO until received() opens it, so this line is reached only if
      // open_url returns without waiting for the script to end.
      EXPECT_EQ(received(), (std::vector<std::string>{"1", c.url}));
    } else {
      EXPECT_EQ(app_error_message(opened.error()), "yalnızca http ve https adresleri açılabilir");
    }
  }
}

TEST_F(XdgOpenerTest, RevealOpensTheFolderOfAnAbsolutePath) {
  ASSERT_TRUE(opener_.reveal_path("/home/avukat/Belgeler/dava dosyası.pdf").has_value());
  EXPECT_EQ(received(), (std::vector<std::string>{"1", "/home/avukat/Belgeler"}));

  auto relative = opener_.reveal_path("Belgeler/dava.pdf");
  ASSERT_FALSE(relative.has_value());
  EXPECT_EQ(app_error_message(relative.error()), "yol mutlak değil: Belgeler/dava.pdf");
}

TEST_F(XdgOpenerTest, AMissingProgramIsReportedWithTheSystemText) {
  // With the test's folder as the whole PATH, an xdg-open installed on the machine cannot be found
  // once the script is removed.
  setenv("PATH", temp_.path().string().c_str(), 1);
  std::filesystem::remove(temp_.path() / "xdg-open");
  auto opened = opener_.open_url("https://x.test/");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(app_error_message(opened.error()), "xdg-open: No such file or directory");
}

}  // namespace
}  // namespace mirvak

#include "platform/package_hand_over.h"

namespace mirvak {
namespace {

// No installer runs here: the verified package stays where it was kept.
class KeepPackage final : public PackageHandOver {
 public:
  bool installs() const override { return false; }
  Result<std::filesystem::path> hand_over(const std::filesystem::path& package,
                                          std::string_view) const override {
    return package;
  }
};

}  // namespace

const PackageHandOver& platform_package_hand_over() {
  static const KeepPackage keep;
  return keep;
}

}  // namespace mirvak

#pragma once

namespace mirvak {

// One open encrypted vault database.
class Vault {};

}  // namespace mirvak

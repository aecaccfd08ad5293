/*
 * Binds the platform's services by reference, so the struct owns none.
 */
#include "app/app_services.h"

namespace mirvak {

AppServices platform_services() {
  return AppServices{platform_data_folders(), system_clock(), platform_credential_store(),
                     platform_ocr_data_paths()};
}

}  // namespace mirvak

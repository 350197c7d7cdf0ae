// What the module lets out of its library.
#pragma once

#define QOVTPSLightUSMExport __attribute__((visibility("default")))

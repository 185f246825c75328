#include "platform/internal.h"
int x11MessageBox(const std::string&, const std::string&, UINT) { return IDOK; }

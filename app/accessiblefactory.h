#pragma once

// Makes the window known to assistive technology as a window, and its
// picture as a graphic whose dots can be read one by one. Once per program;
// later calls do nothing.
void InstallAccessibleFactory();

// Only gives the planted library a dependency named "libQt6Core-real.so.6"; the attacker links
// that name to the real Qt library.
extern "C" void planted_qt_real() {}

// A code library without the app's entry point.
extern "C" __attribute__((visibility("default"))) int not_the_entry_point(void) { return 3; }

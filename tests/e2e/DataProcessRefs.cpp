// A loadable module whose process_refs is a variable, not a function.
extern "C" {
__attribute__((visibility("default"))) int process_refs = 5;
}

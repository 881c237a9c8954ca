// A tiny plug-in for the module loader's tests: one exported function, nothing else visible.

extern "C" __attribute__((visibility("default"))) int ZelSamplePluginAdd(int a, int b) {
    return a + b;
}

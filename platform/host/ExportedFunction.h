#pragma once

/** Marks a function the module exports by name for a measuring host that loads it (the plug-in
    itself never calls such a function): every other symbol of the module stays hidden. */
#if defined(_WIN32)
    #define WEK_EXPORTED_FUNCTION __declspec (dllexport)
#else
    #define WEK_EXPORTED_FUNCTION __attribute__ ((visibility ("default")))
#endif

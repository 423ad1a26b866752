/*
 * Returns the same fixed settings on each call, so server and login agree.
 */
#include "SandboxLogin.h"

SandboxConfig benchConfig() {
    return SandboxConfig{"5550001111", "b3nchs3cr3tb3nchs3cr3tb3nchs3cr3",
                         "http://127.0.0.1:8460/oauth2/default.html", "bench@quillo.local",
                         "bench-pw"};
}

// The program's start-up as main.cpp runs it, plus a line on standard output
// once its views are ready: Web and Web3 have loaded about:blank.
#include <memory>

#include "ReadyLatch.h"
#include "app/ApiTab.h"
#include "app/BrowserControl.h"
#include "app/Form_Quillo.h"
#include "app/ProgramStart.h"
#include "app/PublishTab.h"
#include "tests/support/Control.h"

int main(int argc, char* argv[]) {
    std::unique_ptr<ReadyLatch> latch;
    return ProgramStart::run(argc, argv, [&latch](Form_Quillo& form) {
        latch = std::make_unique<ReadyLatch>();
        latch->watch(control<BrowserControl>(form.publishTab, "Web"));
        latch->watch(control<BrowserControl>(form.apiTab, "Web3"));
    });
}

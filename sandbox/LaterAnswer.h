#pragma once

#include <functional>
#include <memory>
#include <vector>

// A request's answer, which its responder may finish later instead of
// before it returns: for a handler that waits on something (a commit) while
// its event loop serves other connections. A responder that take()s it
// must call what take() returned exactly once, from any thread, with what
// fills the answer; that runs on the connection's event loop, followed by
// the steps that the callers on the way up added with then(), and the
// answer goes out.
class LaterAnswer {
public:
    using Fill = std::function<void()>;
    using Resume = std::function<void(Fill fill)>;
    // post: runs its argument on the event loop, then sends the answer;
    // taken: runs in take(), before the answer can be resumed.
    LaterAnswer(std::function<void(Fill whole)> post, std::function<void()> taken);

    Resume take();
    bool taken() const { return m_state->taken; }
    // For a taken answer: runs after its fill, before it is sent.
    void then(Fill step);

private:
    struct State {
        std::function<void(Fill)> post;
        std::function<void()> onTake;
        std::vector<Fill> steps;
        bool taken = false;
    };
    std::shared_ptr<State> m_state;
};

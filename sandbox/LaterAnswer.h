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
    using Post = std::function<void(Fill whole)>;
    // onTake: called once, in take(), before the answer can be resumed; gives
    // what runs its argument on the event loop and then sends the answer.
    // Nothing more is made for a request whose answer is not taken.
    explicit LaterAnswer(std::function<Post()> onTake) : m_onTake(std::move(onTake)) {}

    Resume take();
    bool taken() const { return m_state != nullptr; }
    // For a taken answer: runs after its fill, before it is sent.
    void then(Fill step);

private:
    struct State {
        Post post;
        std::vector<Fill> steps;
    };
    std::function<Post()> m_onTake;
    std::shared_ptr<State> m_state;  // from take() on
};

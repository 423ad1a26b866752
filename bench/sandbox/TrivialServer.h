#pragma once

#include <memory>

// The reference on the sandbox's own HTTP library: Asio event loops and
// Beast's parser and writer, a fixed 200 for a publish and a timeline read,
// nothing else; as many event loops as the sandbox runs.
class TrivialServer {
public:
    explicit TrivialServer(size_t eventLoops);
    ~TrivialServer();
    int port() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

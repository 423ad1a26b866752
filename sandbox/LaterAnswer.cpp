#include "sandbox/LaterAnswer.h"

LaterAnswer::LaterAnswer(std::function<void(Fill whole)> post, std::function<void()> taken)
    : m_state(std::make_shared<State>()) {
    m_state->post = std::move(post);
    m_state->onTake = std::move(taken);
}

LaterAnswer::Resume LaterAnswer::take() {
    m_state->taken = true;
    if (m_state->onTake) m_state->onTake();
    return [state = m_state](Fill fill) {
        state->post([state, fill = std::move(fill)] {
            fill();
            for (const Fill& step : state->steps) step();
        });
    };
}

void LaterAnswer::then(Fill step) { m_state->steps.push_back(std::move(step)); }

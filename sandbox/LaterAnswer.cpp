/*
 * Keeps the post function and the added steps in shared state, so the returned callable works even
 * after the LaterAnswer is gone.
 */
#include "sandbox/LaterAnswer.h"

LaterAnswer::Resume LaterAnswer::take() {
    m_state = std::make_shared<State>();
    m_state->post = m_onTake();
    return [state = m_state](Fill fill) {
        state->post([state, fill = std::move(fill)] {
            fill();
            for (const Fill& step : state->steps) step();
        });
    };
}

void LaterAnswer::then(Fill step) {
    if (m_state) m_state->steps.push_back(std::move(step));
}

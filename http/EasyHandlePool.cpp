#include "http/EasyHandlePool.h"

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace {

// Requests are sequential in this program: a couple of idle handles is plenty.
constexpr std::size_t kMaxIdle = 2;

std::mutex g_mutex;
std::vector<CURL*>& idleHandles() {
    // Never destroyed: handles may still come back while the process exits.
    static auto* idle = new std::vector<CURL*>();
    return *idle;
}

}  // namespace

PooledEasyHandle::PooledEasyHandle() : m_handle(nullptr) {
    {
        std::lock_guard lock(g_mutex);
        if (!idleHandles().empty()) {
            m_handle = idleHandles().back();
            idleHandles().pop_back();
        }
    }
    if (!m_handle) m_handle = curl_easy_init();
}

PooledEasyHandle::~PooledEasyHandle() {
    if (!m_handle) return;
    curl_easy_reset(m_handle);
    {
        std::lock_guard lock(g_mutex);
        if (idleHandles().size() < kMaxIdle) {
            idleHandles().push_back(m_handle);
            return;
        }
    }
    curl_easy_cleanup(m_handle);
}

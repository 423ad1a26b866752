#pragma once

typedef void CURL;

// Idle libcurl easy handles kept for the next request, so that it can reuse the
// kept-alive connection of the one before instead of connecting again. A handle
// serves one request at a time; concurrent requests get handles of their own.
// A handle comes back reset to curl's defaults: only connections and caches stay.
class PooledEasyHandle {
  public:
    PooledEasyHandle();
    ~PooledEasyHandle();
    PooledEasyHandle(const PooledEasyHandle&) = delete;
    PooledEasyHandle& operator=(const PooledEasyHandle&) = delete;

    CURL* get() const { return m_handle; }  // nullptr when curl could not make one

  private:
    CURL* m_handle;
};

#pragma once

#include <chrono>
#include <string>

// Other clients' uploads and reads one after another (upload a small
// picture, read it back, read the timeline), each on a fresh connection.
struct OthersFigures {
    size_t sent = 0;
    size_t answered = 0;  // with 200 and, for the picture, its bytes
    double slowestMs = 0;
};

OthersFigures othersFor(int port, const std::string& token, std::chrono::seconds duration);

// The same while 8 uploads send 4 KB/s of a 2 MB body and 16 readers take
// 256 KB/s of the picture bigPicId.
OthersFigures othersUnderSlowClients(int port, const std::string& token,
                                     const std::string& bigPicId, std::chrono::seconds duration);

// Uploads a picture of that many bytes; its pic_id, or empty.
std::string uploadPicture(int port, const std::string& token, size_t bytes);

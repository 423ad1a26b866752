/*
 * Finds a process with its descendants and reads how much memory one of them uses, both from
 * Linux's /proc. The tree is built from a single pass over all processes, and a caller can then
 * pass each pid to memoryOf. Processes may end at any moment, so a file that cannot be read counts
 * as gone and is not an error.
 */
#include "ProcessTree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace ProcessTree {

namespace {

// Parent of a process from /proc/<pid>/stat; -1 if it is gone. The command
// name in parentheses may hold spaces, so the fields are read after the last ')'.
pid_t parentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 1));
    char state = 0;
    pid_t parent = -1;
    fields >> state >> parent;
    return fields ? parent : -1;
}

}  // namespace

std::vector<pid_t> descendantsAndSelf(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str()));
        const pid_t parent = parentOf(pid);
        // Drops processes that have ended (-1) and those without a parent (0).
        if (parent > 0) children.emplace(parent, pid);
    }
    std::vector<pid_t> tree{root};
    // The list grows while it is walked, so children of children are reached too; hence the index,
    // as push_back may invalidate iterators.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

Memory memoryOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Memory memory;
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        const long kib = std::atol(line.c_str() + colon + 1);
        if (key == "Pss") memory.pssKiB = kib;
        // Private memory is the sum of two lines: 300 clean and 500 dirty give 800 KiB.
        if (key == "Private_Clean" || key == "Private_Dirty") memory.privateKiB += kib;
    }
    return memory;
}

}  // namespace ProcessTree

#include "Foundation/SharedText.h"

#include <mutex>
#include <ostream>
#include <unordered_map>

namespace foundation {

namespace {

// The copies in use, by their characters. A copy whose count fell to zero is never counted up
// again: whoever takes it to zero frees it, and a text made meanwhile gets a new copy.
struct Pool {
    std::mutex mutex;
    std::unordered_map<std::string_view, SharedText::Node *> nodes;
};

Pool &pool() {
    static auto *p = new Pool; // never destroyed: texts may be dropped after static destruction
    return *p;
}

bool countUp(SharedText::Node *node) {
    long refs = node->refs.load(std::memory_order_relaxed);
    while (refs > 0)
        if (node->refs.compare_exchange_weak(refs, refs + 1, std::memory_order_relaxed))
            return true;
    return false;
}

} // namespace

SharedText::SharedText(std::string_view text) {
    if (text.empty())
        return;
    // The same text often comes many times in a row (a store's rows): the last one this thread
    // made is at hand without the pool.
    thread_local SharedText last;
    if (last.str() == text) {
        node_ = last.node_;
        node_->refs.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    makeShared(text);
    last = *this;
}

void SharedText::makeShared(std::string_view text) {
    Pool &p = pool();
    const std::lock_guard lock(p.mutex);
    if (const auto it = p.nodes.find(text); it != p.nodes.end()) {
        if (countUp(it->second)) {
            node_ = it->second;
            return;
        }
        p.nodes.erase(it); // its last holder frees it; its key is its own text
    }
    node_ = new Node{1, std::string(text)};
    p.nodes.emplace(std::string_view(node_->text), node_);
}

SharedText::SharedText(const SharedText &other) noexcept : node_(other.node_) {
    if (node_)
        node_->refs.fetch_add(1, std::memory_order_relaxed);
}

SharedText &SharedText::operator=(const SharedText &other) noexcept {
    Node *node = other.node_;
    if (node)
        node->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    node_ = node;
    return *this;
}

SharedText &SharedText::operator=(SharedText &&other) noexcept {
    if (this != &other) {
        release();
        node_ = other.node_;
        other.node_ = nullptr;
    }
    return *this;
}

void SharedText::release() noexcept {
    Node *node = node_;
    node_ = nullptr;
    if (!node || node->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    {
        Pool &p = pool();
        const std::lock_guard lock(p.mutex);
        if (const auto it = p.nodes.find(node->text); it != p.nodes.end() && it->second == node)
            p.nodes.erase(it);
    }
    delete node;
}

const std::string &SharedText::none() {
    static const std::string none;
    return none;
}

std::ostream &operator<<(std::ostream &out, const SharedText &text) {
    return out << text.str();
}

} // namespace foundation

#pragma once
// What a page may do when the root router shows or hides it. A page widget that needs it derives
// from `Page` too; the router calls `activate` once the page is on screen and `deactivate` just
// before it is hidden or dropped.

namespace appviews {

class Page {
public:
    virtual ~Page() = default;
    virtual void activate() {}
    virtual void deactivate() {}
};

} // namespace appviews

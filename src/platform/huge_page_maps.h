#pragma once

namespace quorvic {

// While an object of this class lives, the large anonymous mappings that the
// calling thread makes (32 MiB and more: the password hash's work area) are
// advised onto huge pages before they are populated. The hash writes every
// page of its 64 MiB once, soon after mapping it; with 4 KiB pages each first
// write costs a fault of its own, which on a virtual machine with shadow
// paging is most of the hash's time. Other threads, and everything else the
// thread maps, are left as they are. Where huge pages are not to be had the
// mapping is an ordinary one.
class LargeMapsOnHugePages
{
public:
    LargeMapsOnHugePages();
    ~LargeMapsOnHugePages();
    LargeMapsOnHugePages(const LargeMapsOnHugePages &) = delete;
    LargeMapsOnHugePages &operator=(const LargeMapsOnHugePages &) = delete;

private:
    bool m_previous;
};

} // namespace quorvic

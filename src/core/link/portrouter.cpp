// SPDX-License-Identifier: MIT
#include "link/portrouter.h"

// Passes the calls of the link interface on to one of several registered links. Opening picks a
// link by name through linkFor and keeps it in active_; reading, writing, line settings and
// signals then go through that link until it is closed, and without one they give failure values.
// Links are held by QPointer, so one destroyed early reads as null and is skipped.
void PortRouter::addLink(SerialLink* link) {
    if (!link || links_.contains(link) || link == system_) return;
    links_ << link;
    watch(link);
}

void PortRouter::setSystemLink(SerialLink* link) {
    if (!link || system_ || links_.contains(link)) return;
    system_ = link;
    watch(link);
}

void PortRouter::watch(SerialLink* link) {
    // Only the link that holds the open port speaks for the router.
    connect(link, &SerialLink::readyRead, this, [this, link] {
        if (link == active_) emit readyRead();
    });
    connect(link, &SerialLink::bytesWritten, this, [this, link] {
        if (link == active_) emit bytesWritten();
    });
    connect(link, &SerialLink::portLost, this, [this, link] {
        if (link == active_) emit portLost();
    });
}

QStringList PortRouter::portNames() {
    QStringList names;
    QList<QPointer<SerialLink>> all = links_;
    // The system link goes first only in this copy; a name offered twice keeps its first place.
    if (system_) all.prepend(system_);
    for (const auto& link : all) {
        if (!link) continue;
        for (const QString& n : link->portNames())
            if (!names.contains(n)) names << n;
    }
    return names;
}

// The system link is asked last, the reverse of its place in the list, because it may also claim
// names that belong to another link.
SerialLink* PortRouter::linkFor(const QString& name) const {
    for (const auto& link : links_)
        if (link && link->claims(name)) return link;
    if (system_ && system_->claims(name)) return system_;
    return nullptr;
}

bool PortRouter::claims(const QString& name) const {
    return linkFor(name) != nullptr;
}

OpenFailure PortRouter::probe(const QString& name) {
    SerialLink* link = linkFor(name);
    return link ? link->probe(name) : OpenFailure::NotFound;
}

bool PortRouter::open(const QString& name) {
    if (isOpen()) {
        failure_ = OpenFailure::Busy;
        return false;
    }
    if (active_) // a port lost under us: let go of it first
        active_->close();
    active_ = nullptr;
    SerialLink* link = linkFor(name);
    if (!link) {
        failure_ = OpenFailure::NotFound;
        return false;
    }
    // Set before the call, so signals sent while opening already pass; lastUsed_ outlives a failed
    // open, so systemError can still ask that link for its number.
    active_ = link;
    lastUsed_ = link;
    const bool ok = link->open(name);
    failure_ = link->openFailure();
    if (!ok) active_ = nullptr;
    return ok;
}

bool PortRouter::setQueueSizes(qint64 receive, qint64 transmit) {
    return active_ && active_->setQueueSizes(receive, transmit);
}

bool PortRouter::readLineState() {
    return active_ && active_->readLineState();
}

bool PortRouter::applyLineConfig(const LineConfig& config) {
    return active_ && active_->applyLineConfig(config);
}

qint64 PortRouter::write(const QByteArray& bytes) {
    return active_ ? active_->write(bytes) : -1;
}

QByteArray PortRouter::read(qint64 count) {
    return active_ ? active_->read(count) : QByteArray();
}

bool PortRouter::close() {
    if (!active_) return true;
    const bool ok = active_->close();
    // A failed close keeps the link active, so closing can be tried again.
    if (ok) active_ = nullptr;
    return ok;
}

int PortRouter::systemError() const {
    const SerialLink* link = active_ ? active_.data() : lastUsed_.data();
    return link ? link->systemError() : 0;
}

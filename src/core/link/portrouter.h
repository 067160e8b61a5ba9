// SPDX-License-Identifier: MIT
#pragma once
// Several links behind one list of port names: the system's ports, the
// demo analyzer, emulated ports in tests. A name goes to the first link
// that claims it; the driver sees a single link with one open port.

#include "link/seriallink.h"

#include <QList>
#include <QPointer>

class PortRouter : public SerialLink {
    Q_OBJECT
public:
    using SerialLink::SerialLink;

    // Adds a link (not owned; it must outlive its use here). Its ports are
    // listed after those of the links added before it.
    void addLink(SerialLink* link);
    // The link of the system's ports: listed first, and it takes every name
    // that no other link claims.
    void setSystemLink(SerialLink* link);

    QStringList portNames() override;
    bool claims(const QString& name) const override;
    OpenFailure probe(const QString& name) override;
    bool open(const QString& name) override;
    OpenFailure openFailure() const override { return failure_; }
    bool isOpen() const override { return active_ && active_->isOpen(); }
    QString openPortName() const override { return active_ ? active_->openPortName() : QString(); }
    bool setQueueSizes(qint64 receive, qint64 transmit) override;
    bool readLineState() override;
    bool applyLineConfig(const LineConfig& config) override;
    qint64 write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override { return active_ ? active_->bytesToWrite() : -1; }
    qint64 bytesAvailable() const override { return active_ ? active_->bytesAvailable() : -1; }
    QByteArray read(qint64 count) override;
    bool close() override;
    bool portGone() const override { return active_ && active_->portGone(); }
    int systemError() const override;

private:
    SerialLink* linkFor(const QString& name) const;

    void watch(SerialLink* link);
    QList<QPointer<SerialLink>> links_;
    QPointer<SerialLink> system_;
    QPointer<SerialLink> active_;
    QPointer<SerialLink> lastUsed_;
    OpenFailure failure_ = OpenFailure::None;
};

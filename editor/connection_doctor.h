#pragma once

#include "device/connection_diagnosis.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace lumora {

class DeviceLink;

// The small window a pupil opens from the warning in the device area: why the light is not
// found, in words for the pupil, what a teacher can do about it, and a button to look again.
// The looking runs on the device worker; when the light answers, the window says so and its
// OK closes it. Enter closes it too; what it found is also its description, for screen readers.
class frmDoctor : public QDialog
{
    Q_OBJECT

public:
    // `requestedPort` is the port given with --port, empty when the adapter is looked for.
    frmDoctor(DeviceLink &link, const QString &requestedPort, QWidget *owner = nullptr);

    // Looks again: the diagnosis, then, where an adapter opens, the light itself.
    void recheck();
    bool checking() const { return m_diagnosisId != 0 || m_checkId != 0; }

    QLabel *message() const { return m_message; }
    QLabel *fix() const { return m_fix; }
    QPushButton *recheckButton() const { return m_recheck; }
    QPushButton *closeButton() const { return m_close; }

signals:
    // The light answered on `port`.
    void lightFound(const QString &port);
    // A look ended, whatever it found.
    void checked();

private:
    void showDiagnosis(quint64 id, const ConnectionDiagnosis &diagnosis);
    void showCheck(quint64 id, bool present);
    void setChecking(bool checking);
    void setCloseCaption(const QString &caption);
    void tellFindings();

    DeviceLink &m_link;
    QString m_requestedPort;
    QString m_port;
    QString m_seat; // the port's seat name, from the diagnosis; empty when it has none
    quint64 m_diagnosisId = 0;
    quint64 m_checkId = 0;
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_fixHeading = nullptr;
    QLabel *m_fix = nullptr;
    QPushButton *m_recheck = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace lumora

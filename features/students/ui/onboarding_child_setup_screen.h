#pragma once

#include "core/app/ui/page_scaffold.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

class ApiClient;
class AppRouter;
class AuthProvider;
class BusyButton;
class ChoiceChipTile;
class ErrorLine;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class TextField;

// Creates a student profile under the signed-in parent: the first child right after registration, or one
// more from the parent's dashboard (`addingChild`). While the parent fills it in, the page lists the
// programs on offer for the chosen grade, gender and curriculum.
class OnboardingChildSetupScreen : public PageScaffold {
    Q_OBJECT

public:
    static constexpr int kProgramsPageSize = 20;
    static const QStringList kGradeLevels; // in the order offered, sent as they read
    static const QStringList kGenders;
    static const QStringList kCurricula;
    // Guardian relations: the code sent and the label shown, in the order offered.
    static const QList<std::pair<QString, QString>> kRelations;

    OnboardingChildSetupScreen(AuthProvider& auth, ApiClient& api, AppRouter& router, bool addingChild,
                               QWidget* parent = nullptr);

    bool addingChild() const { return _addingChild; }
    const QList<QJsonObject>& programs() const { return _programs; }
    int page() const { return _page; }
    bool moreAvailable() const { return _moreAvailable; }
    bool isLoadingPrograms() const { return _loadingPrograms; }
    bool isSaving() const { return _saving; }

    // Trims, and joins the words with single spaces.
    static QString normalize(const QString& text);

Q_SIGNALS:
    // A programs request finished (whether or not its answer was still wanted).
    void programsSettled();

private:
    QCoro::Task<> _loadPrograms(bool more);
    QCoro::Task<> _finish();
    void _selectGender(const QString& gender);
    void _selectCurriculum(const QString& curriculum);
    void _renderPrograms();
    void _setSaving(bool saving);
    QString _relationCode() const;

    AuthProvider& _auth;
    ApiClient& _api;
    AppRouter& _router;
    const bool _addingChild;

    QString _gender;
    QString _curriculum;
    QList<QJsonObject> _programs;
    int _page = 1;
    bool _moreAvailable = true;
    bool _loadingPrograms = false;
    int _requestNumber = 0;
    bool _saving = false;

    TextField* _scholarship;
    QComboBox* _relation;
    TextField* _guardianName;
    TextField* _childName;
    QComboBox* _grade;
    QList<ChoiceChipTile*> _genderTiles;
    QList<ChoiceChipTile*> _curriculumTiles;
    ErrorLine* _programsError;
    QProgressBar* _programsProgress;
    QVBoxLayout* _programList;
    QLabel* _programsEmpty;
    QPushButton* _more;
    ErrorLine* _saveError;
    BusyButton* _finishButton;
};

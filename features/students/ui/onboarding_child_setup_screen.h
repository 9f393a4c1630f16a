#pragma once

#include "core/components/ui/page_scaffold.h"
#include "core/components/ui/page_task.h"

#include <QList>
#include <QString>

class AppRouter;
class AuthProvider;
class BusyButton;
class ChoiceChipTile;
class ContentListView;
class EligibleProgramListModel;
class ErrorLine;
class QAbstractListModel;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class StudentsService;
class TextField;

// Creates a student profile under the signed-in parent: the first child right after registration, or one
// more from the parent's dashboard (`addingChild`). While the parent fills it in, the page lists the
// programs on offer for the chosen grade, gender and curriculum.
class OnboardingChildSetupScreen : public PageScaffold {
    Q_OBJECT

public:
    static const QStringList kGradeLevels; // in the order offered, sent as they read
    static const QStringList kGenders;
    static const QStringList kCurricula;
    // Guardian relations: the code sent and the label shown, in the order offered.
    static const QList<std::pair<QString, QString>> kRelations;

    OnboardingChildSetupScreen(AuthProvider& auth, StudentsService& students, AppRouter& router, bool addingChild,
                               QWidget* parent = nullptr);

    bool addingChild() const { return _addingChild; }
    // The programs on offer, as the list shows them.
    QAbstractListModel* programs() const;
    // The pages of programs loaded so far.
    int page() const;
    bool moreAvailable() const;
    bool isLoadingPrograms() const;
    bool isSaving() const { return _saving.isBusy(); }

    // Trims, and joins the words with single spaces.
    static QString normalize(const QString& text);

Q_SIGNALS:
    // A programs request finished (whether or not its answer was still wanted).
    void programsSettled();

private:
    void _loadPrograms();
    void _finish();
    void _selectGender(const QString& gender);
    void _selectCurriculum(const QString& curriculum);
    void _renderPrograms();
    QString _gradeLevel() const;
    QString _relationCode() const;

    AuthProvider& _auth;
    AppRouter& _router;
    const bool _addingChild;

    QString _gender;
    QString _curriculum;
    EligibleProgramListModel* _programs;
    BusyFlag _saving;

    TextField* _scholarship;
    QComboBox* _relation;
    TextField* _guardianName;
    TextField* _childName;
    QComboBox* _grade;
    QList<ChoiceChipTile*> _genderTiles;
    QList<ChoiceChipTile*> _curriculumTiles;
    ErrorLine* _programsError;
    QProgressBar* _programsProgress;
    ContentListView* _programList;
    QLabel* _programsEmpty;
    QPushButton* _more;
    ErrorLine* _saveError;
    BusyButton* _finishButton;
};

#include "platform/forms/promptfiledialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace forms {

namespace {

// Room for the columns of the detailed list at their full width, and for
// names beside them.
constexpr QSize roomyDialog(800, 460);

} // namespace

PromptFileDialog::PromptFileDialog(const FileDialogRequest &request, bool save)
    : QFileDialog(request.owner), m_save(save) {
    // Our own widgets, so that the read-only box can be added and a script can
    // answer the very dialog a user would see.
    setOption(QFileDialog::DontUseNativeDialog);
    // Replacing and creating are confirmed by the prompt service itself.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(!save && (request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
    setWindowTitle(request.title.isEmpty() ? (save ? tr("Save As") : tr("Open")) : request.title);

    const QStringList filters = nameFiltersOf(request.filter);
    if (!filters.isEmpty()) {
        setNameFilters(filters);
        const int index = request.filterIndex >= 1 && request.filterIndex <= filters.size()
                              ? request.filterIndex
                              : 1;
        selectNameFilter(filters.at(index - 1));
    }
    if (!request.defaultExt.isEmpty())
        setDefaultSuffix(request.defaultExt);

    QString folder = request.initialDir;
    QString name = request.fileName;
    if (!name.isEmpty()) {
        const QFileInfo info(name);
        if (name.endsWith(QLatin1Char('/')) || info.isDir()) {
            folder = info.absoluteFilePath();
            name.clear();
        } else if (name.contains(QLatin1Char('/'))) {
            folder = info.absolutePath();
            name = info.fileName();
        }
    }
    if (!folder.isEmpty())
        setDirectory(folder);
    if (!name.isEmpty())
        selectFile(name);

    fitDetailColumns();

    if (!save && !(request.flags & OFN_HIDEREADONLY)) {
        m_readOnly = new QCheckBox(tr("Open as &read-only"), this);
        m_readOnly->setObjectName(QStringLiteral("chkReadOnly"));
        m_readOnly->setChecked(request.flags & OFN_READONLY);
        if (auto *grid = qobject_cast<QGridLayout *>(layout()))
            grid->addWidget(m_readOnly, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

// The size, type and date of the detailed list show their texts whole
// ("984.2 KiB", not "984…KiB"). The folder is read in the background, its
// sizes and types arrive later still: the columns follow each change, at
// most once per turn of the event loop.
void PromptFileDialog::fitDetailColumns() {
    auto *details = findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *model = details ? qobject_cast<QFileSystemModel *>(details->model()) : nullptr;
    if (!model)
        return;
    resize(std::max(sizeHint().width(), roomyDialog.width()),
           std::max(sizeHint().height(), roomyDialog.height()));
    auto *pending = new QTimer(this);
    pending->setSingleShot(true);
    pending->setInterval(0);
    connect(pending, &QTimer::timeout, details, [details] {
        for (int column = 1; column < details->header()->count(); ++column)
            details->resizeColumnToContents(column);
    });
    const auto fit = [pending] { pending->start(); };
    connect(model, &QAbstractItemModel::rowsInserted, pending, fit);
    connect(model, &QAbstractItemModel::dataChanged, pending, fit);
    connect(model, &QAbstractItemModel::layoutChanged, pending, fit);
    connect(model, &QFileSystemModel::directoryLoaded, pending, fit);
    connect(details, &QAbstractItemView::iconSizeChanged, pending, fit);
}

void PromptFileDialog::answer(const QString &path, int filterIndex, std::optional<bool> readOnly) {
    m_answerPath = path;
    m_answerFilter = filterIndex;
    m_answerReadOnly = readOnly;
    done(QDialog::Accepted);
}

FileDialogResult PromptFileDialog::outcome() const {
    FileDialogResult result;
    if (!m_answerPath.isEmpty()) {
        result.fileName = QFileInfo(m_answerPath).absoluteFilePath();
    } else {
        const QStringList files = selectedFiles();
        if (!files.isEmpty())
            result.fileName = QFileInfo(files.first()).absoluteFilePath();
    }
    result.filterIndex = std::max(1, int(nameFilters().indexOf(selectedNameFilter())) + 1);
    if (m_answerFilter >= 1)
        result.filterIndex = m_answerFilter;
    result.readOnly = m_readOnly && m_readOnly->isChecked();
    if (m_readOnly && m_answerReadOnly)
        result.readOnly = *m_answerReadOnly;
    return result;
}

} // namespace forms

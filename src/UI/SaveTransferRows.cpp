/*
 * Moves the save out of and into the game through the platform's file exchange, and reports
 * results in a status line that is also announced. Export reads the stored save and offers it as
 * text. An import takes two steps: RequestImport parses the file into _pending, and Import
 * consumes it, at once or after ConfirmImport. The exchange answers through callbacks, which hold
 * a Ref to the component and give up if it is gone. BuildSaveTransferRows creates the rows and the
 * dialog and ties their buttons to these methods.
 */
#include "UI/SaveTransferRows.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Button.h"
#include "UI/SettingsPanel.h"
#include "UI/Theme.h"

namespace Quietwick::UI {

namespace {

using Engine::FileExchangeResult;
using Engine::TextAlignment;

constexpr const char* ImportTitle = "导入存档？";
constexpr const char* ImportQuestion = "导入的存档会替换当前进度。当前存档会另存一份，放在存档文件夹里。";

} // namespace

void SaveTransferRows::Export() {
    Engine::IFileExchange* exchange = Engine().FileExchange();
    if (exchange == nullptr)
        return;
    // Read from storage, so progress that has not been saved is not in the exported file.
    const Systems::SaveLoadResult loaded = Systems::SaveService(Engine().Storage()).Load();
    if (!loaded.Success()) {
        Show(NothingToExport);
        return;
    }
    const std::string text = Systems::SaveTransfer::Write(*loaded.Data(), Engine().Preferences());
    const Engine::Ref<SaveTransferRows> self(*this);
    exchange->Offer(Systems::SaveTransfer::FileName, text, [self](FileExchangeResult result) {
        if (!self)
            return;
        // A cancelled export matches neither branch and leaves the status line as it was.
        if (result.outcome == FileExchangeResult::Outcome::Done)
            self->Show("已导出存档：" + result.where);
        else if (result.outcome == FileExchangeResult::Outcome::Failed)
            self->Show("导出失败：" + result.error);
    });
}

void SaveTransferRows::RequestImport() {
    Engine::IFileExchange* exchange = Engine().FileExchange();
    if (exchange == nullptr)
        return;
    const Engine::Ref<SaveTransferRows> self(*this);
    exchange->Request(Systems::SaveTransfer::MaxFileBytes, [self](FileExchangeResult result) {
        if (!self || result.outcome == FileExchangeResult::Outcome::Cancelled)
            return;
        if (result.outcome == FileExchangeResult::Outcome::Failed) {
            // The desktop names the file it looked for, so the player knows where to put it.
            self->Show("无法导入：" + result.error +
                       (result.where.empty() ? "" : "（" + result.where + "）"));
            return;
        }
        Systems::SaveTransferFile file;
        std::string error;
        // A file that cannot be read never reaches _pending, so the current save and any file held
        // earlier stay as they are.
        if (!Systems::SaveTransfer::TryRead(result.contents, file, error)) {
            self->Show(error);
            return;
        }
        self->_pending = std::move(file);
        // With no stored save there is nothing to replace, so the import goes ahead unasked.
        if (Systems::SaveService(self->Engine().Storage()).HasAnySave() && self->confirmationPanel) {
            self->confirmationPanel->SetActive(true);
            // A screen reader offers only the dialog's buttons; the question is heard.
            self->Engine().Device().Announce(std::string(ImportTitle) + ImportQuestion);
        } else {
            self->Import();
        }
    });
}

void SaveTransferRows::ConfirmImport() {
    // Closed before the import, because the imported callback at its end may reload the screen
    // beneath.
    if (confirmationPanel)
        confirmationPanel->SetActive(false);
    Import();
}

void SaveTransferRows::CancelImport() {
    // Without a held file, a later Import returns at once.
    _pending.reset();
    if (confirmationPanel)
        confirmationPanel->SetActive(false);
}

void SaveTransferRows::Import() {
    if (!_pending)
        return;
    Systems::SaveService service(Engine().Storage());
    std::string kept;
    const Systems::SaveOperationResult result =
        Systems::SaveTransfer::Import(std::move(*_pending), service, Engine().Preferences(), kept);
    // Moving the value out leaves the optional engaged. It is emptied whatever the result, so that
    // a second confirm cannot import the moved-from file.
    _pending.reset();
    if (!result.Success()) {
        Engine().Log().Warning("存档导入失败：" + result.Error());
        Show("导入失败，当前存档没有改变。");
        return;
    }
    // A warning comes with a successful import: it is logged and the success line still shows.
    if (!result.Warning().empty())
        Engine().Log().Warning("存档导入：" + result.Warning());
    const std::string line = kept.empty() ? ImportedText : std::string(ImportedText) + "原存档另存为 " + kept;
    Show(line);
    // Called last and with a local string, so nothing here touches the component after the screen
    // reloads.
    if (imported)
        imported(line);
}

void SaveTransferRows::Show(const std::string& text) {
    if (status)
        status->SetText(text);
    // The line under the rows is the only answer an export or an import gives.
    Engine().Device().Announce(text);
}

SaveTransferRows* BuildSaveTransferRows(SettingsPanel& settings, Engine::GameObject& canvas) {
    if (settings.Engine().FileExchange() == nullptr)
        return nullptr;
    auto& rows = settings.Object().AddComponent<SaveTransferRows>();
    const Engine::Ref<SaveTransferRows> target(rows);
    // Both methods have the same signature, which gives the two tuples one type; a method with
    // parameters would not fit this list.
    for (const auto& [name, caption, action] :
         {std::tuple{"ExportButton", "导出存档", &SaveTransferRows::Export},
          std::tuple{"ImportButton", "导入存档", &SaveTransferRows::RequestImport}}) {
        auto* button = settings.AddRow(name, caption).GetComponent<Engine::Button>();
        Theme::OnClick(*button, target, action);
    }
    rows.status = settings.AddRow("SaveTransferStatus", "").GetComponent<Engine::Label>();

    Engine::GameObject& card = Theme::Dialog(canvas, "ImportConfirmationPanel", ImportTitle, 620);
    Engine::Label& question = Theme::Text(card, "Question", ImportQuestion, Theme::Type::Body,
                                          Theme::Palette::Text, TextAlignment::TopLeft);
    Theme::Fill(question.Object(), Theme::Space::CardPadding, Theme::CardContentTop,
                Theme::Space::CardPadding, Theme::CardButtonBand);
    question.SetLineSpacing(1.3f);
    auto& confirm = Theme::MakeButton(card, "ConfirmButton", "导入", Theme::ButtonStyle::Secondary);
    Theme::OnClick(confirm, target, &SaveTransferRows::ConfirmImport);
    // The buttons meet around the card's middle, each stopping Small short of it, so the gap
    // between them is twice Small.
    Theme::Place(confirm.Object(), {0, 0}, {0.5f, 0}, {Theme::Space::CardPadding, Theme::Space::CardPadding},
                 {-Theme::Space::Small, Theme::Space::CardPadding + Theme::Space::TapHeight});
    auto& cancel = Theme::MakeButton(card, "CancelButton", "取消", Theme::ButtonStyle::Primary);
    Theme::OnClick(cancel, target, &SaveTransferRows::CancelImport);
    Theme::Place(cancel.Object(), {0.5f, 0}, {1, 0}, {Theme::Space::Small, Theme::Space::CardPadding},
                 {-Theme::Space::CardPadding, Theme::Space::CardPadding + Theme::Space::TapHeight});
    // The whole overlay is switched, not just the card. It starts hidden, so ConfirmationOpen is
    // false until a file waits for an answer.
    rows.confirmationPanel = Theme::OverlayOf(card);
    rows.confirmationPanel->SetActive(false);
    return &rows;
}

} // namespace Quietwick::UI

// A modal message box with the program's button set; returns the modal result of the button pressed.
#pragma once

#include "modalresult.h"

#include <QString>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned { mbYes = 1u, mbNo = 2u, mbOK = 4u, mbCancel = 8u };
using TMsgDlgButtons = unsigned;

// The box is a QMessageBox named "MessageDlg". A box closed without a button (Escape, close box)
// gives mrCancel when it has Cancel, else mrNo when it has No, else mrOk; never mrYes.
// `helpCtx` is accepted for the callers' sake; there is no help system.
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);

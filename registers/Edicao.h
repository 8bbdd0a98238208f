// SPDX-License-Identifier: GPL-3.0-or-later
// Edicao: the edit hold. While the user is changing the control that shows a
// read slot, a refresh leaves that control alone; the hold lives in the
// slot's Write and Time fields and ends when the edit is committed or goes stale.
#pragma once

// How long an edit keeps its widget from being refreshed, in seconds.
constexpr double TIMER_CHANGE = 2.0;

// The user changed the widget that shows read slot i.
void Edicao_Inicia(int i);
// May a refresh update the widget of read slot i? True when no edit is in
// progress or when the edit is older than TIMER_CHANGE seconds; in the latter
// case the edit is abandoned (Write cleared).
bool Edicao_Permite_Atualizar(int i);
// The user committed value v on read slot i (write slot w). The read slot takes
// the value at once; when the model is polled, a write request is queued.
void Edicao_Conclui(int i, int w, int v, bool polled);

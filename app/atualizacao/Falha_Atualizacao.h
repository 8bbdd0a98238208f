// SPDX-License-Identifier: GPL-3.0-or-later
// Falha_Atualizacao: why an update was not found, fetched or installed. Each
// kind has one text, produced here and nowhere else; callers test the kind.
#pragma once

#include <QString>

enum class Falha_Atualizacao {
    Nenhuma,
    Sem_Servidor,          // no update server configured
    Sem_Chave,             // no (or no valid) public key configured: nothing is installed
    Rede,                  // server unreachable, refused, timed out, TLS failure
    Resposta_Http,         // the server answered with an error status
    Manifesto_Invalido,    // the manifest is not one we understand
    Outro_Programa,        // the manifest names another program or channel
    Muito_Grande,          // a manifest or an archive above its size limit
    Tamanho_Errado,        // the archive's size differs from the manifest's
    Assinatura_Invalida,   // the signature does not verify against the key
    Pacote_Invalido,       // the archive is broken or holds an entry that is refused
    Escrita,               // a file could not be written (full disk, no permission)
    Reinicio,              // the new version could not be started
};

// One line, in the users' language, naming what failed.
QString Texto_Falha_Atualizacao(Falha_Atualizacao falha);

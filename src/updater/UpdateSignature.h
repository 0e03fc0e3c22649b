#pragma once

#include <QByteArray>

// Detached signatures of downloaded program files.
//
// The public key is a PEM "PUBLIC KEY" (SubjectPublicKeyInfo) of an Ed25519, RSA or EC key.
// The signature is the raw signature of the whole file: Ed25519 as is, RSA (PKCS #1 v1.5)
// and EC (DER ECDSA) over SHA-256 — what `openssl pkeyutl -sign -rawin` (Ed25519) or
// `openssl dgst -sha256 -sign` (RSA, EC) writes.
namespace UpdateSignature {

// True when publicKeyPem is a public key of one of the kinds above that can be read.
bool isUsableKey(const QByteArray &publicKeyPem);

// True only when the key can be read and signature is a valid signature of data under it.
bool verify(const QByteArray &publicKeyPem, const QByteArray &data, const QByteArray &signature);

} // namespace UpdateSignature

-- The padding argument of the RSA functions at the extremes: a mode that
-- OpenSSL refuses gives nil and its message, and a value wider than OpenSSL's
-- int names no mode at all, so it is refused instead of cut down to one.

-- A 1024-bit key pair, made for this test only.
local public = [[
-----BEGIN PUBLIC KEY-----
MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDYzrd55liDLhiXeKUOM8MUibSq
1sEXFChJuA28z8jan/zD8CMVcN6Z0KvqiLh3SqF4+JqibiinigWDmaKbX7sXy2Ow
5P2K3rHUFsCteAgYu+M7pTPC1JkROtNGF99YooYw2webA0iw0QrP4rw4n0IWVl2O
zFhbwOYaonrTR4in/wIDAQAB
-----END PUBLIC KEY-----
]]
local private = [[
-----BEGIN PRIVATE KEY-----
MIICdgIBADANBgkqhkiG9w0BAQEFAASCAmAwggJcAgEAAoGBANjOt3nmWIMuGJd4
pQ4zwxSJtKrWwRcUKEm4DbzPyNqf/MPwIxVw3pnQq+qIuHdKoXj4mqJuKKeKBYOZ
optfuxfLY7Dk/YresdQWwK14CBi74zulM8LUmRE600YX31iihjDbB5sDSLDRCs/i
vDifQhZWXY7MWFvA5hqietNHiKf/AgMBAAECgYB3nr5OjI/jeMhqsk7nIhoNN9kt
tSV+FUoROnKh7UbVkRYGCXVh/A9lcGOaGGsmrk+fDhNLcVoO7jESpe64qT3w4/bT
s3A/P8E7JpKRQLhI8vvuwkohUAYPuZGjKxqJa4+r1nfQ9Q4jBqjEIbraBwUeB9RO
DCDDQAJLWlOdGDuo+QJBAOzL2gf7cnfo4aWlsbm0eLeLwYw9k01oyoyEUWQFHfrQ
Kme/MRbSvYPwOptLTeAD2glu5fDQ2s7qTO01/N443pMCQQDqY+AqEpfzsQ9xNq5S
x7HAA9ZnJSf5CXAX7+WNs4bpUbyFiYKIu8HOtXo1lfl+yYYkxeUN6vrY+xfO8p3J
sshlAkA/NXMv6kj2BS4mn4I/hhMrO50gqFcntK9Mrw1i25LTHroTE5Aw/XQlQf0C
8ykIgT60gevTSoz96sE6GM01LI0NAkEAhQ0g6IEZhJnT3D5gAlmdSxRilrZ+1F1J
Ji1lr2RjhvqA+4StdpSuVXqq3tQ9hn07CpDTj2z97EHMqAsNCrvUCQJAPxJeZmUb
oJ/BkDyGC+YeVhKp+66dWc0s+ZoAUlQrrxmav1YuXzMKsYoSO/3gq0ve2tDqs4MO
I3ZGqkSErfvXuA==
-----END PRIVATE KEY-----
]]

local function fitsInt(padding) return padding >= -2147483648 and padding <= 2147483647 end

local sealed = crypto.rsaEncrypt(public, "data", crypto.RSA_PKCS1_PADDING)
assert(crypto.rsaDecrypt(private, sealed, crypto.RSA_PKCS1_PADDING) == "data")
-- The low 32 bits of 2^32 + 1 would be RSA_PKCS1_PADDING.
expect_error(function() crypto.rsaEncrypt(public, "data", 4294967297) end, "out of range")
expect_error(function() crypto.rsaDecrypt(private, sealed, 4294967297) end, "out of range")

for _, call in ipairs({function(padding) return crypto.rsaEncrypt(public, "data", padding) end,
                       function(padding) return crypto.rsaDecrypt(private, sealed, padding) end}) do
    sweep_integers{name = "RSA padding", call = call, errors = {"out of range"},
                   check = function(padding, _, bytes, message)
                       assert(fitsInt(padding), padding)
                       assert(type(bytes) == "string" or (bytes == nil and message:find("^ERROR: RSA_")), padding)
                   end}
end

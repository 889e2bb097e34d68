// The uber shader. One file serves both stages: the vertex part stands under
// VS and the fragment part under PS; the program that builds a variant
// defines one of them, the stage's entry point as main, and the feature
// switches of the variant:
//   ALPHA_PREMULTIPLY  the texel's colour is multiplied by its alpha
//   SEPARATE_ALPHA     the texel's alpha comes from alpha_texture's red channel
//   MASK               the colour is multiplied by a channel of mask_texture
//   MASK_R_CHANNEL     ... its red channel instead of its alpha
//   SDF                distance-field text; SDF_OUTLINE adds an outline
//   MODIFY_BASE_PRE    a custom shader's modify_base_pre() alters the texel
// Hooks for a replacement file: MODIFY_BASE (modify_base() after the
// premultiplication), REPLACED_GET_BASE (replaced_get_base()) and
// REPLACED_GET_COLOR (replaced_get_color()).
//
// No version line: this is GLSL 1.10 on desktop GL (where the precision
// qualifiers are defined away) and GLSL ES 1.00 on OpenGL ES.

#ifdef GL_ES
precision mediump float;
#endif

varying lowp vec4 result_color;
varying mediump vec2 result_uv;
varying mediump vec2 result_uv2;

uniform lowp vec4 sdf_outline_color;
uniform mediump vec4 sdf_params;

#ifdef VS
uniform mediump mat4 mat;
uniform mediump vec3 msk[4];

attribute vec3 position;
attribute vec4 color;
attribute vec2 uv;
attribute vec2 uv2;

void program_main_vs()
{
    gl_Position = mat * vec4(position, 1.0);
    result_color = color;
    result_uv = uv;
#ifdef MASK
    // Position to the mask parallelogram's own coordinates, then to the
    // mask's texture coordinates.
    mediump vec3 p = vec3(1.0, position.x, position.y);
    mediump vec3 q = vec3(1.0, dot(msk[0], p), dot(msk[1], p));
    result_uv2 = vec2(dot(msk[2], q), dot(msk[3], q));
#endif
}
#endif

#ifdef PS
uniform lowp vec4 clip_mask;
uniform lowp sampler2D base_texture;
uniform lowp sampler2D alpha_texture;
uniform lowp sampler2D mask_texture;

lowp vec4 get_base()
{
#ifdef REPLACED_GET_BASE
    return replaced_get_base();
#else
    lowp vec4 base = texture2D(base_texture, result_uv);
#ifdef SEPARATE_ALPHA
    base.a = texture2D(alpha_texture, result_uv).r;
#endif
#ifdef MODIFY_BASE_PRE
    base = modify_base_pre(base);
#endif
#ifdef ALPHA_PREMULTIPLY
    base.rgb = base.rgb * base.a;
#endif
#ifdef MODIFY_BASE
    base = modify_base(base);
#endif
    return base;
#endif
}

#ifdef SDF
// The distance lies in the red channel; p = (offset, contrast, outline
// offset, contrast). The vertex colour is part of the result.
lowp vec4 get_sdf_color()
{
    mediump float t = texture2D(base_texture, result_uv).r;
    mediump vec4 p = sdf_params;
#ifdef SDF_OUTLINE
    mediump float a = clamp((t - p.x) * p.y, 0.0, 1.0);
    mediump float b = min((t - p.z) * p.w, 1.0);
    return (sdf_outline_color + (result_color - sdf_outline_color) * a) * b;
#else
    return result_color * min((t - p.x) * p.y, 1.0);
#endif
}
#endif

void program_main_ps()
{
#ifdef REPLACED_GET_COLOR
    gl_FragColor = replaced_get_color();
#else
#ifdef SDF
    lowp vec4 base = get_sdf_color();
#else
    lowp vec4 base = get_base();
#endif
#ifdef MASK
    mediump vec2 mask_uv = clamp(result_uv2, clip_mask.xy, clip_mask.zw);
#ifdef MASK_R_CHANNEL
    lowp float m = texture2D(mask_texture, mask_uv).r;
#else
    lowp float m = texture2D(mask_texture, mask_uv).a;
#endif
    base = base * (m + 0.001);
#endif
#ifdef SDF
    gl_FragColor = base;
#else
    gl_FragColor = base * result_color;
#endif
#endif
}
#endif

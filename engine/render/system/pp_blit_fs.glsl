// Blit pass: the source texel as it is.
#ifdef GL_ES
precision mediump float;
#endif

uniform mediump sampler2D s_texture;

varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(s_texture, v_texCoord);
}

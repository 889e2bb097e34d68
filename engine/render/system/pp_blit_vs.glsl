// Blit pass: the vertex in clip space, colour and texture coordinate passed on.
attribute vec3 position;
attribute vec4 color;
attribute vec2 uv;

uniform mediump float step;

varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = vec4(position, 1.0);
    v_color = color;
    v_texCoord = uv;
}
